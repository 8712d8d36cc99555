// Copies source into target field by field, low first, then high.
void CopyHalf(Half& target, const Half& source)
{
	target.low = source.low;
	target.high = source.high;
}
