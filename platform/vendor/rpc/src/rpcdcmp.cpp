// The vendor's decompression library offers nothing here: content files of this system are not
// compressed. It exists so that a program that makes the vendor's libraries resident finds it.
