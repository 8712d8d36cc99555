// Counts one more call, adds value to the running total, answers the new total.
int Accumulator::Add(int value)
{
	this->calls_ += 1;
	this->total_ += value;
	return this->total_;
}
