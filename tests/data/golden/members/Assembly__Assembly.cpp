// Builds frame_ from width and height, stores count, and prints the count.
Assembly::Assembly(int width, int height, int count) : frame_(width, height)
{
	this->count_ = count;
	printf("assembly of %d\n", count);
}
