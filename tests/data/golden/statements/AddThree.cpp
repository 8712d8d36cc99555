// Adds 3 to counter through Counter::Add.
void AddThree(Counter* counter)
{
	counter->Add(3);
}
