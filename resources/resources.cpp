// The resource bundles register themselves through static initialisers of the
// objects that the resource compiler generates; this file only gives the library
// a translation unit of its own.
namespace quorvin_resources {
int anchor = 0;
}
