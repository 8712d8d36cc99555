// Answers -1 when arg0 is less than arg1, 0 when they are equal, and 1 otherwise.
int CompareOrder(double arg0, double arg1)
{
	if(arg0 < arg1)
		return -1;
	return arg0 != arg1;
}
