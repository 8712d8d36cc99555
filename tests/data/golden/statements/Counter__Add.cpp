// Adds step to the member count_.
void Counter::Add(int step)
{
	this->count_ += step;
}
