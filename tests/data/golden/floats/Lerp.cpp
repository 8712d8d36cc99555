// Moves each coordinate from from toward to by t; a t of 0.5 gives the midpoint.
Vector2 Lerp(Vector2 from, Vector2 to, double t)
{
	__$ReturnUdt->x = from.x + (to.x - from.x) * t;
	__$ReturnUdt->y = from.y + t * (to.y - from.y);
	return __$ReturnUdt;
}
