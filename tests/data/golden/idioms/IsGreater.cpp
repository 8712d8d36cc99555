// Answers 1 when arg0 exceeds arg1, and 0 otherwise.
int IsGreater(double arg0, double arg1)
{
	return arg0 > arg1;
}
