int Scaled(int a)
{
	int result = 1;
	if(a <= 0)
		return result;
	int twice = a << 1;
	result = twice + 1;
	return result;
}
