// On destruction, prints owner gone through puts.
Owner::~Owner()
{
	puts("owner gone");
}
