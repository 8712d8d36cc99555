// Adds the first ten entries of kPrimes and answers the sum.
int SumPrimes()
{
	int sum = 0;
	int i = 0;
	while(i < 10)
	{
		eax = kPrimes[i];
		sum += eax;
		i += 1;
	}
	return sum;
}
