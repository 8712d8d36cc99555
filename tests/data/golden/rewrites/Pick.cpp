// Answers 5 plus 2 or 3, so a nonzero a gives 7 and zero gives 8.
int Pick(int a)
{
	int x = 5;
	int y = a ? 2 : 3;
	return x + y;
}
