// Passes the result of Square(value) to Report.
void ReportSquare(int value)
{
	Report(Square(value));
}
