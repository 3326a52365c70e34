"""Fixtures of the Morvane tests: the module and small complete models."""

import pytest


@pytest.fixture(scope="session")
def mv():
    from lumora.external import morvane

    return morvane


@pytest.fixture
def bearing_options(mv):
    return mv.BearingPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, True)


@pytest.fixture
def tension_options(mv):
    return mv.TensionPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, False)


@pytest.fixture
def bearing_model(mv, bearing_options):
    """A small complete bearing model without default materials."""
    model = mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, -1.5,
                                 create_default_materials=False)
    model.create_material("Sand", mv.SoilType.SAND, 17, 19, 30, color=mv.Color(10, 20, 30))
    model.create_material("Clay", mv.SoilType.CLAY, 15.5, 16, 17.5)
    layers = [mv.ProfileLayer(0.5, "Sand"), mv.ProfileLayer(-4, "Clay")]
    model.create_profile("CPT 1", layers, 100, 200.5, [(0.5, 1.2), (-1.0, 3.4)], -1, -12, 1.5, -2, -6, 0.05)
    model.create_pile_type("Round", mv.RoundPile(0.4), mv.PileType.BORED_DRILLING, mv.PileSlipLayer.NONE)
    model.create_pile("P1", 1, 2, 0.5, 10, 800, 600)
    return model
