object Form1: TForm
  Left = 0
  Top = 0
  Width = 640
  Height = 480
  Caption = 'Every kind'
  object Machine: TStateMachine
    Left = 8
    Top = 8
    Width = 420
    Height = 400
    State = Start
    Options = [soInteractive, soVerifyTransitions]
    object Start: TStateStart
      Left = 16
      Top = 16
      Width = 70
      Height = 30
      Hint = 'Start'
      DefaultTransition = Work
      Connectors = (
        0
        0)
    end
    object Work: TStateNode
      Left = 160
      Top = 16
      Width = 80
      Height = 35
      Hint = 'Work'
      DefaultTransition = Done
      Connectors = (
        2
        12)
    end
    object Done: TStateBoolean
      Left = 150
      Top = 120
      Width = 100
      Height = 50
      Hint = 'Done?'
      TrueState = Finish
      FalseState = Again
      Connectors = (
        3
        0
        4
        -8)
    end
    object Again: TStateTransition
      Left = 20
      Top = 200
      Width = 80
      Height = 35
      Hint = 'Again'
      FromState = Done
      ToState = Away
      Connectors = (
        0
        0
        5
        0)
    end
    object Away: TStateLink
      Left = 40
      Top = 300
      Width = 30
      Height = 30
      Hint = 'A'
      Destination = Back
      Direction = ldOutgoing
      Connectors = (
        0
        0)
    end
    object Back: TStateLink
      Left = 300
      Top = 20
      Width = 30
      Height = 30
      Hint = 'A'
      Destination = Work
      Direction = ldIncoming
      Connectors = (
        1
        0)
    end
    object Finish: TStateStop
      Left = 280
      Top = 300
      Width = 70
      Height = 30
      Hint = 'Stop'
    end
  end
  object Panel1: TPanel
    Left = 440
    Top = 8
    Width = 180
    Height = 200
    Caption = 'Panel1'
    object Button1: TButton
      Left = 8
      Top = 8
      Width = 75
      Height = 25
      Caption = 'Go'
      TabOrder = 0
    end
    object CheckBox1: TCheckBox
      Left = 8
      Top = 40
      Width = 97
      Height = 17
      Caption = 'Step'
      TabOrder = 1
    end
  end
end
