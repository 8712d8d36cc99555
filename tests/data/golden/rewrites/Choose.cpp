// Answers a when c is nonzero, and b when c is zero.
int Choose(int c, int a, int b)
{
	int y = c;
	int x = y ? a : b;
	return x;
}
