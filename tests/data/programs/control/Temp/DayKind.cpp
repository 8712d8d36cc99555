// Answers an hours-based value plus 1 chosen by day: day 1 gives 2*hours+1, days 2 and 3 give
// hours+9, and days outside 1..7 give 1.
int DayKind(int day, int hours)
{
	switch(day)
	{
		case 2:
		case 3:
			return hours + 8 + 1;
		default:
			return 1;
		case 1:
			return hours + hours + 1;
		case 4:
			return (hours - 1) + 1;
		case 6:
			eax = CountBits(hours);
			return eax + 1;
		case 7:
			return -hours + 1;
		case 5:
			eax = ((hours >> 0x1F) + hours) / 2;
			break;
	}
	return eax + 1;
}
