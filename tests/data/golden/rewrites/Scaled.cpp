// Answers 2a+1 for a positive a and 1 otherwise, adding it to gChecks: 3 gives 7.
int Scaled(int a)
{
	int result = 1;
	int twice;
	if(a > 0)
	{
		twice = a << 1;
		result = twice + 1;
	}
	gChecks += result;
	return result;
}
