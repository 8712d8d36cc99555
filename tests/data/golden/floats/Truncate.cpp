// Converts value to int on return, dropping the fraction: 2.7 gives 2.
int Truncate(float value)
{
	return value;
}
