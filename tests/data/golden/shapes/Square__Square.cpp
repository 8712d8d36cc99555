// Builds a Rectangle base with both sides equal to side; the body is empty.
Square::Square(const char* name, int side) : Rectangle(name, side, side)
{
}
