// The profile's own data: the photo and its cropper, the assistant persona ("My assistant") and the
// memories. English and Spanish side by side; the area's type holds both to the same keys.

export interface ProfileStrings {
  accountPhotoChange: string;
  accountPhotoHint: string;
  accountToastPhotoUpdated: string;
  accountToastPhotoFailed: string;
  accountThemeCropCancel: string;
  accountThemeCropDone: string;
  assistantPersonaTitle: string;
  assistantPersonaLead: string;
  assistantPersonaNameLabel: string;
  assistantPersonaNamePlaceholder: string;
  assistantPersonaGreetingLabel: string;
  assistantPersonaGreetingPlaceholder: string;
  assistantPersonaToneLabel: string;
  assistantPersonaToneDefault: string;
  assistantPersonaToneDirect: string;
  assistantPersonaToneDetailed: string;
  assistantPersonaToneCasual: string;
  assistantPersonaToneFormal: string;
  assistantPersonaVerbosityLabel: string;
  assistantPersonaVerbosityDefault: string;
  assistantPersonaVerbosityConcise: string;
  assistantPersonaVerbosityDetailed: string;
  assistantPersonaHumorLabel: string;
  assistantPersonaHumorDefault: string;
  assistantPersonaHumorLight: string;
  assistantPersonaHumorNone: string;
  assistantPersonaSave: string;
  assistantPersonaSaving: string;
  assistantPersonaSaved: string;
  assistantPersonaSaveFailed: string;
  assistantPersonaReset: string;
  assistantPersonaSignedOutNote: string;
  assistantMemoryTitle: string;
  assistantMemoryLead: string;
  assistantMemoryOn: string;
  assistantMemoryOff: string;
  /** "{{count}}" and "{{limit}}" are filled in by the section. */
  assistantMemoryCount: string;
  assistantMemoryEmpty: string;
  assistantMemoryPlaceholder: string;
  assistantMemoryAdd: string;
  assistantMemoryDelete: string;
  assistantMemoryEdit: string;
  assistantMemorySaveEdit: string;
  assistantMemoryCancelEdit: string;
  assistantMemorySaved: string;
  assistantMemorySaveFailed: string;
}

export const profileEn: ProfileStrings = {
  accountPhotoChange: "Change photo",
  accountPhotoHint: "Click to upload",
  accountToastPhotoUpdated: "Photo updated",
  accountToastPhotoFailed: "Failed to upload photo",
  accountThemeCropCancel: "Cancel",
  accountThemeCropDone: "Set",
  assistantPersonaTitle: "My assistant",
  assistantPersonaLead: "Personalize how Norwenthal talks to you.",
  assistantPersonaNameLabel: "Preferred name",
  assistantPersonaNamePlaceholder: "What should Norwenthal call you?",
  assistantPersonaGreetingLabel: "Custom greeting (optional)",
  assistantPersonaGreetingPlaceholder: "e.g. Good morning! Ready to build?",
  assistantPersonaToneLabel: "Tone",
  assistantPersonaToneDefault: "Default",
  assistantPersonaToneDirect: "Direct",
  assistantPersonaToneDetailed: "Detailed",
  assistantPersonaToneCasual: "Casual",
  assistantPersonaToneFormal: "Formal",
  assistantPersonaVerbosityLabel: "Response length",
  assistantPersonaVerbosityDefault: "Default",
  assistantPersonaVerbosityConcise: "Concise",
  assistantPersonaVerbosityDetailed: "Detailed",
  assistantPersonaHumorLabel: "Humor",
  assistantPersonaHumorDefault: "Default",
  assistantPersonaHumorLight: "Light",
  assistantPersonaHumorNone: "None",
  assistantPersonaSave: "Save",
  assistantPersonaSaving: "Saving…",
  assistantPersonaSaved: "Saved.",
  assistantPersonaSaveFailed: "Could not save. Try again.",
  assistantPersonaReset: "Reset to default",
  assistantPersonaSignedOutNote: "Sign in to personalize your assistant.",
  assistantMemoryTitle: "Memory",
  assistantMemoryLead: "Facts Norwenthal should remember across chats. You can add or remove them anytime.",
  assistantMemoryOn: "On",
  assistantMemoryOff: "Off",
  assistantMemoryCount: "{{count}} / {{limit}} memories",
  assistantMemoryEmpty: "No memories yet. Add something Norwenthal should know about you.",
  assistantMemoryPlaceholder: "e.g. I prefer short, simple answers",
  assistantMemoryAdd: "Add",
  assistantMemoryDelete: "Delete",
  assistantMemoryEdit: "Edit",
  assistantMemorySaveEdit: "Save",
  assistantMemoryCancelEdit: "Cancel",
  assistantMemorySaved: "Memory updated.",
  assistantMemorySaveFailed: "Could not update memory. Try again.",
};

export const profileEs: ProfileStrings = {
  accountPhotoChange: "Cambiar foto",
  accountPhotoHint: "Haz clic para subir",
  accountToastPhotoUpdated: "Foto actualizada",
  accountToastPhotoFailed: "No se pudo subir la foto",
  accountThemeCropCancel: "Cancelar",
  accountThemeCropDone: "Listo",
  assistantPersonaTitle: "Mi asistente",
  assistantPersonaLead: "Personaliza cómo te habla Norwenthal.",
  assistantPersonaNameLabel: "Nombre preferido",
  assistantPersonaNamePlaceholder: "¿Cómo debería llamarte Norwenthal?",
  assistantPersonaGreetingLabel: "Saludo personalizado (opcional)",
  assistantPersonaGreetingPlaceholder: "p. ej. ¡Buenos días! ¿Construimos algo?",
  assistantPersonaToneLabel: "Tono",
  assistantPersonaToneDefault: "Predeterminado",
  assistantPersonaToneDirect: "Directo",
  assistantPersonaToneDetailed: "Detallado",
  assistantPersonaToneCasual: "Casual",
  assistantPersonaToneFormal: "Formal",
  assistantPersonaVerbosityLabel: "Longitud de respuesta",
  assistantPersonaVerbosityDefault: "Predeterminada",
  assistantPersonaVerbosityConcise: "Concisa",
  assistantPersonaVerbosityDetailed: "Detallada",
  assistantPersonaHumorLabel: "Humor",
  assistantPersonaHumorDefault: "Predeterminado",
  assistantPersonaHumorLight: "Ligero",
  assistantPersonaHumorNone: "Ninguno",
  assistantPersonaSave: "Guardar",
  assistantPersonaSaving: "Guardando…",
  assistantPersonaSaved: "Guardado.",
  assistantPersonaSaveFailed: "No se pudo guardar. Inténtalo de nuevo.",
  assistantPersonaReset: "Restablecer",
  assistantPersonaSignedOutNote: "Inicia sesión para personalizar tu asistente.",
  assistantMemoryTitle: "Memoria",
  assistantMemoryLead: "Hechos que Norwenthal debe recordar entre chats. Puedes añadirlos o quitarlos cuando quieras.",
  assistantMemoryOn: "Activada",
  assistantMemoryOff: "Desactivada",
  assistantMemoryCount: "{{count}} / {{limit}} memorias",
  assistantMemoryEmpty: "Aún no hay memorias. Añade algo que Norwenthal deba saber de ti.",
  assistantMemoryPlaceholder: "p. ej. Prefiero respuestas cortas y claras",
  assistantMemoryAdd: "Añadir",
  assistantMemoryDelete: "Eliminar",
  assistantMemoryEdit: "Editar",
  assistantMemorySaveEdit: "Guardar",
  assistantMemoryCancelEdit: "Cancelar",
  assistantMemorySaved: "Memoria actualizada.",
  assistantMemorySaveFailed: "No se pudo actualizar la memoria. Inténtalo de nuevo.",
};

/** The memories' texts the shared tables have no key for. */
export interface MemoryTexts {
  /** Why a memory is not kept yet: it is shorter than the service takes. */
  tooShort(min: number): string;
}

const MEMORY_TEXTS: Readonly<Record<"en" | "es", MemoryTexts>> = {
  en: { tooShort: (min) => `A memory needs at least ${min} characters.` },
  es: { tooShort: (min) => `Un recuerdo necesita al menos ${min} caracteres.` },
};

export function memoryTexts(code: string): MemoryTexts {
  return code === "es" ? MEMORY_TEXTS.es : MEMORY_TEXTS.en;
}
