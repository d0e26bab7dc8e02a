# The two commands of the README:
#   make run   installs what is missing, builds the program and opens its window
#   make test  installs what is missing, builds everything and runs every test
# and `make install-user`, which installs the program for the current user (menu entry,
# icons, verified updates).
.PHONY: run test bench fuzz dependances construire construire-essai install-user clean

JOBS ?= $(shell nproc)

dependances:
	bash scripts/dependances.sh

construire: dependances
	cmake -S . -B build/appli -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_TESTS=OFF -DORVANEL_BENCH=OFF \
	  -DCMAKE_UNITY_BUILD=ON
	cmake --build build/appli -j $(JOBS)

run: construire
	./build/appli/src/orvanel

install-user: construire
	bash scripts/installer-utilisateur.sh build/appli

# Both builds compile the program's sources in batches (unity build: the standard library's and
# nlohmann/json's headers are read and their templates compiled once a batch, not once a file),
# so the program tested is the program run; the tests stay file by file. File-local names must
# stay unique within a library. The test build also links with LLVM's linker (a third of the GNU
# linker's time on these large sanitized programs) and leaves the benchmarks to `make bench`:
# `make test` then fits in 40 minutes on a two-core machine.
construire-essai: dependances
	cmake -S . -B build/essai -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANEL_SANITISEURS=ON -DORVANEL_AUTOMATISATION=ON \
	  -DORVANEL_BENCH=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
	cmake --build build/essai -j $(JOBS)

test: construire-essai
	bash scripts/tests.sh build/essai

# An optimised build that lets WebDriver drive its page: the output clock benchmark runs the
# page's commands through it. Never a build a user runs.
bench: dependances
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_TESTS=OFF -DORVANEL_AUTOMATISATION=ON
	cmake --build build/bench -j $(JOBS)
	bash scripts/bench.sh build/bench

# The fuzz targets (clang and its libFuzzer: Debian's `clang` package), each run for
# FUZZ_SECONDES on its corpus (or FUZZ_ENTREES inputs, when given, if sooner), FUZZ_ENSEMBLE at
# once; an input slower than FUZZ_DELAI seconds counts as a hang. Never part of `make test`.
FUZZ_SECONDES ?= 60
FUZZ_ENSEMBLE ?= 1
FUZZ_DELAI ?= 1
FUZZ_ENTREES ?=
fuzz:
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_FUZZ=ON \
	  -DORVANEL_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzz
	FUZZ_DELAI=$(FUZZ_DELAI) FUZZ_ENTREES=$(FUZZ_ENTREES) bash scripts/fuzz.sh build/fuzz $(FUZZ_SECONDES) $(FUZZ_ENSEMBLE) $(FUZZ_CIBLES)

clean:
	rm -rf build
