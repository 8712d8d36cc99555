// Counts set bits by clearing the lowest one each pass: 6 takes two passes and gives 2.
int CountBits(unsigned int value)
{
	for(ecx = value, eax = 0; ecx; ecx &= ecx - 1)
		eax += 1;
	return eax;
}
