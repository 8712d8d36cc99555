// Calls SomeCoolFunction once, then returns 0 as the exit status.
int main()
{
	SomeCoolFunction();
	return 0;
}
