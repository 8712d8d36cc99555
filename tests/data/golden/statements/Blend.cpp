// Answers (a - b) * c + a, so Blend(5, 2, 3) gives 14.
int Blend(int a, int b, int c)
{
	return (a - b) * c + a;
}
