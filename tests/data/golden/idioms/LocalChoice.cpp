// Adds 3 to a nonzero arg0 and 7 to zero: 0 gives 7, and 2 gives 5.
int LocalChoice(int arg0)
{
	return (arg0 ? 3 : 7) + arg0;
}
