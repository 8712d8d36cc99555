// Builds the Circle base from name and radius, then stores caption.
Badge::Badge(const char* name, int radius, const char* caption) : Circle(name, radius)
{
	this->caption_ = caption;
}
