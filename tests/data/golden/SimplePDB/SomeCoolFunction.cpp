// Prints the line Hello World through printf and returns nothing.
void SomeCoolFunction()
{
	printf("Hello World\n");
}
