// Sums count int arguments read with va_arg, so (3, 1, 2, 3) gives 6.
int SumInts(int count, ...)
{
	va_list ap;
	va_start(ap, count);
	int sum = 0;
	int i = 0;
	while(i < count)
	{
		eax = va_arg(ap, int);
		sum += eax;
		i += 1;
	}
	va_end(ap);
	return sum;
}
