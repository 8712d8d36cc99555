// Answers 1 when arg0 equals arg1, and 0 otherwise.
int SameFlag(int arg0, int arg1)
{
	return arg0 == arg1;
}
