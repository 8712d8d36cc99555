// Limits value to low..high; Clamp(12, 0, 10) answers 10, and Clamp(-3, 0, 10) answers 0.
int Clamp(int value, int low, int high)
{
	if(value > high)
	{
		if(value >= low)
			return high;
		return low;
	}
	if(value < low)
		return low;
	return value;
}
