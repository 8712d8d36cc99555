// Writes value arg2 times from dst onward, then answers dst; an arg2 of 0 writes nothing.
void* memset(void* dst, int value, unsigned int arg2)
{
	ecx = arg2;
	if(!ecx)
		return dst;
	esi = dst;
	do
	{
		*esi++ = value;
		ecx -= 1;
	}
	while(ecx);
	return dst;
}
