// Builds pair_ from a and b; the body does nothing more.
Holder::Holder(int a, int b) : pair_(a, b)
{
}
