void Counter::Add(int step)
{
	this->count_ = this->count_ + step;
}
