// On destruction, prints the badge's caption with a goodbye.
Badge::~Badge()
{
	printf("badge %s says goodbye\n", this->caption_);
}
