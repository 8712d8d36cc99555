// Runs value through Square twice and answers the second result.
int SquareOfSquare(int value)
{
	return Square(Square(value));
}
