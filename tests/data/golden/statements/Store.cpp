// Stores value in gTotal and in the node after node; both nodes must exist.
void Store(Node* node, int value)
{
	gTotal = value;
	node->next->value = value;
}
