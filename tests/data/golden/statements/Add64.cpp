// Adds two 64-bit values as low words with carry into the high words, and answers b + a.
long long Add64(long long a, long long b)
{
	_asm
	{
		mov		eax, b
		mov		edx, b + 4
		add		eax, a
		adc		edx, a + 4
	}
	return b + a;
}
