// On destruction, prints that the assembly of count_ is gone.
Assembly::~Assembly()
{
	printf("assembly of %d gone\n", this->count_);
}
