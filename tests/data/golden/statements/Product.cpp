// Answers the product of the doubles a and b.
double Product(double a, double b)
{
	return a * b;
}
