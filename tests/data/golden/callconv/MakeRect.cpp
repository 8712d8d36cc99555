// Fills the returned Rect through __$ReturnUdt with both corner points, then answers it.
Rect MakeRect(Point topLeft, Point bottomRight)
{
	__$ReturnUdt->topLeft = topLeft;
	__$ReturnUdt->bottomRight = bottomRight;
	return __$ReturnUdt;
}
