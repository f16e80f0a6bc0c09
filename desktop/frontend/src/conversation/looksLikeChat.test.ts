import { describe, expect, it } from "vitest";
import { looksLikeChatNotImage } from "./looksLikeChat";

describe("looksLikeChatNotImage", () => {
  it.each([
    ["What time is it in Tokyo?", true],
    ["¿Cuánto cuesta?", true],
    ["hola", true],
    ["Hello, how are you", true],
    ["  ¡Gracias!  ", true],
    ["«qué tal", true],
    ["«¿qué tal", false],
    ["thank you so much", true],
    ["can you help me", true],
    ["por qué el cielo es azul", true],
    ["Can you draw a cat?", false],
    ["what is a cat", true],
    ["tell me a joke?", true],
    ["¿hola", true],
    ["Dibújame un perro", false],
    ["un fondo de pantalla con montañas", false],
    ["a drawing of a house?", false],
    ["A red bicycle at sunset", false],
    ["whatever you like", false],
    ["hiking trail in the alps", false],
    ["photographer at work", false],
    ["", false],
    ["   ", false],
  ])("%j → %s", (text, expected) => {
    expect(looksLikeChatNotImage(text)).toBe(expected);
  });
});
