// Answers 1 when a equals b, and 0 otherwise.
int Same(int a, int b)
{
	int y = b;
	int x = a == y;
	return x;
}
