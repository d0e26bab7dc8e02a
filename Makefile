# The two commands of the README:
#   make run   installs what is missing, builds the program and opens its window
#   make test  installs what is missing, builds everything and runs every test
# and `make install-user`, which installs the program for the current user (menu entry,
# icons, verified updates).
.PHONY: run test bench dependances construire construire-essai install-user clean

JOBS ?= $(shell nproc)

dependances:
	bash scripts/dependances.sh

construire: dependances
	cmake -S . -B build/appli -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_TESTS=OFF -DORVANEL_BENCH=OFF
	cmake --build build/appli -j $(JOBS)

run: construire
	./build/appli/src/orvanel

install-user: construire
	bash scripts/installer-utilisateur.sh build/appli

construire-essai: dependances
	cmake -S . -B build/essai -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANEL_SANITISEURS=ON -DORVANEL_AUTOMATISATION=ON
	cmake --build build/essai -j $(JOBS)

test: construire-essai
	bash scripts/tests.sh build/essai

# An optimised build that lets WebDriver drive its page: the output clock benchmark runs the
# page's commands through it. Never a build a user runs.
bench: dependances
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_TESTS=OFF -DORVANEL_AUTOMATISATION=ON
	cmake --build build/bench -j $(JOBS)
	bash scripts/bench.sh build/bench

clean:
	rm -rf build
