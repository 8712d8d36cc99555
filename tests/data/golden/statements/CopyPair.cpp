// Assigns the whole Pair source to target in one assignment.
void CopyPair(Pair& target, const Pair& source)
{
	target = source;
}
