// Adds value twice through Add and answers the total after the second.
int Accumulator::AddTwice(int value)
{
	Add(value);
	return Add(value);
}
