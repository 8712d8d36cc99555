void DropGadget(Gadget* arg0)
{
	arg0->`scalar deleting destructor'(1);
}
