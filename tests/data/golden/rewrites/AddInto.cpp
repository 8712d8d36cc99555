// Adds y into x and answers the sum.
int AddInto(int x, int y)
{
	x += y;
	return x;
}
