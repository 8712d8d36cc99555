// Allocates 8 bytes and answers InitWidget applied to them with arg0.
Widget* MakeWidget(int arg0)
{
	return InitWidget(operator new(8), arg0);
}
