// Sums count ints from values; a count of zero or less answers 0.
int SumArray(const int* values, int count)
{
	ecx = count;
	if(ecx <= 0)
		return 0;
	edx = values;
	eax = 0;
	do
	{
		eax += *edx;
		edx += 1;
		ecx -= 1;
	}
	while(ecx);
	return eax;
}
