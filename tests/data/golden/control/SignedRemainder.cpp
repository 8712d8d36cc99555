// Answers the signed 64-bit remainder of value by divisor through __allrem.
long long SignedRemainder(long long value, long long divisor)
{
	return __allrem(value, divisor);
}
