// Squares radius and multiplies by pi, so a radius of 2 gives about 12.566.
double CircleArea(double radius)
{
	return radius * radius * 3.14159265358979;
}
